// The introduction page: the first page of the install task.
page.listName = qsTranslate("stpIntroPage_init", "Introduction");
page.setParam("pageTitle", qsTranslate("stpIntroPage_init", "Welcome to the {product} Installer"));

function showing()
{
    page.enableCancelButton(true);
    page.enableBackButton(false);
    return true;
}
