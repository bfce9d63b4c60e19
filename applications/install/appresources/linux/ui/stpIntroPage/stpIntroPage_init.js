// The introduction page: the first page of the install task.
page.listName = qsTranslate("stpIntroPage_init", "Introduction");
// Without a product name the heading names none.
if (action.paramString("product"))
    page.setParam("pageTitle", qsTranslate("stpIntroPage_init", "Welcome to the {product} Installer"));
else
    page.setParam("pageTitle", qsTranslate("stpIntroPage_init", "Welcome to the Installer"));

function showing()
{
    page.enableCancelButton(true);
    page.enableBackButton(false);
    // Without a usable configuration nothing can be installed (the footer
    // says why): only Cancel leads out.
    var manager = action.object("SetupManager");
    if (!manager || manager.configurationProblem())
        page.enableNextButton(false);
    return true;
}
