// The completion page: the last page of the install task. Its texts are
// settled when it is shown, by the outcome of the install run.

// The help site of the configuration's "help_url" without a closing "/";
// empty when there is none or it is no plain web address.
function helpSite()
{
    var manager = action.object("SetupManager");
    var config = manager ? manager.configuration() : null;
    if (!config || config.isNull())
        return "";
    var site = config.localizedPlatformChildData("help_url", util.defaultLocale());
    site = site ? String(site).trim() : "";
    if (!site)
        return "";
    if (!/^https?:\/\/[^\s"'<>{}\\]+$/i.test(site)) {
        util.debugMessage("help_url is no web address, no help link: " + site);
        return "";
    }
    return site.replace(/\/+$/, "").replace(/&/g, "&amp;");
}

function showSuccess()
{
    page.setParam("pageTitle", qsTranslate("stpCompletePage_init", "Installation completed successfully"));
    page.setParam("title", qsTranslate("stpCompletePage_init", "Installation Succeeded"));
    var help = action.paramString("help_string");
    var site = helpSite();
    if (help && site) {
        var address = site + "/{help_string}-helpdownload-enu";
        var text = qsTranslate("stpCompletePage_init",
                               "The Help for your installed product is internet-based. It will be accessed "
                               + "automatically provided you have an internet connection. If you require a local "
                               + "copy to be installed, you can obtain it from: ")
            + "<a href=\"" + address + "\">" + address + "</a>";
        var values = util.newDictionary();
        values.set("help_string", encodeURIComponent(help));
        page.setParam("message", values.interpolate(text));
    } else {
        page.setParam("message", qsTranslate("stpCompletePage_init", "The software was successfully installed."));
    }
}

function showFailure()
{
    page.setParam("pageTitle", qsTranslate("stpCompletePage_init", "Installation failed"));
    page.setParam("title", qsTranslate("stpCompletePage_init", "Installation Failed"));
    page.setParam("message", qsTranslate("stpCompletePage_init",
                                         "The software could not be installed. The messages of the installation "
                                         + "page tell what went wrong."));
}

// The software is in place, but the install record could not be written.
function showRecordFailure(reason)
{
    page.setParam("pageTitle", qsTranslate("stpCompletePage_init", "Installation not recorded"));
    page.setParam("title", qsTranslate("stpCompletePage_init", "Installation Not Recorded"));
    var why = String(reason).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
        .replace(/{/g, "&#123;").replace(/}/g, "&#125;");
    page.setParam("message", qsTranslate("stpCompletePage_init",
                                         "The software was installed, but its install record could not be "
                                         + "written: %1").arg(why));
}

page.setParam("pageFooter", "");
showSuccess();

function prepare()
{
    return 1;
}

function showing()
{
    // The setup manager keeps the outcome of the install run.
    var manager = action.object("SetupManager");
    var result = manager ? manager.runResult() : TStpManager.RunCancelled;
    if (result == TStpManager.RunSucceeded)
        showSuccess();
    else if (result == TStpManager.RunNotRecorded)
        showRecordFailure(manager.installRecordError());
    else
        showFailure();
    page.enableBackButton(false);
    // A component that let its work be cancelled left Cancel enabled:
    // only Done is left to press.
    page.enableCancelButton(false);
}
