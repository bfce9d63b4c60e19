// The install task: the setup manager, the payload test, the configuration
// ("setup.xml"), the product texts and the pages of the installation.

// The home page starts an imperative task by itself.
function updatePriority()
{
    return TKivDynamicAction.PriorityImperative;
}

// The localized platform text of the configuration's element name; the
// empty text without a configuration or without such an element.
function configurationText(config, name)
{
    if (!config || config.isNull())
        return "";
    var value = config.localizedPlatformChildData(name, util.defaultLocale());
    return value ? value : "";
}

var manager = new TStpManager(action);
action.setObject("SetupManager", manager);

var payload = new Payload();
var payloadPath = action.paramStringGlobal("payload");
util.debugMessage("Global payload redirect:" + payloadPath);
if (!payloadPath)
    payloadPath = util.argv(0);
var havePayload = payload.load(payloadPath);

manager.loadConfig(action, [util.appPath(), util.resourcePath()]);
var config = manager.configuration();
var haveConfig = config && !config.isNull();

var productTexts = [["product", ""], ["version", ""], ["variant", ""], ["install_path", "/usr"]];
for (var i = 0; i < productTexts.length; ++i) {
    var value = configurationText(config, productTexts[i][0]);
    action.setParam(productTexts[i][0], value != "" ? value : productTexts[i][1]);
}
action.setParam("help_string", configurationText(config, "help_string"));

action.title = action.prepString(qsTranslate("SetupInstallAction_init", "Install Software"));
// Filled now: the window fills placeholders from the page it shows, and
// compiled pages hold no product.
var product = action.paramString("product");
if (product)
    mainWindow.windowTitle = qsTranslate("SetupInstallAction_init", "Install {product}")
        .replace("{product}", function () { return product; });
else
    mainWindow.windowTitle = action.title;
action.icon = util.loadPixmapResource("images/setup.png");

var intro = new TKivDynamicPage(action, "stpIntroPage", "Introduction", "StpRequirementsPage");
action.addPage(intro);
if (!haveConfig) {
    // Without a configuration nothing can be installed: say so on the
    // first page rather than leaving the task without pages.
    util.debugMessage("stpinstall no configuration: setup.xml was found neither in "
                      + util.appPath() + " nor in " + util.resourcePath());
    intro.setParam("pageFooter", "<font color=red>"
                   + qsTranslate("SetupInstallAction_init",
                                 "The setup configuration \"setup.xml\" could not be found. Nothing can be installed.")
                   + "</font>", false);
}

var preq = new TStpRequirementsPage(action);
var pagr = new TStpAgreementPage(action);
action.addPage(preq);
if (havePayload) {
    util.debugMessage("stpinstall payload loaded\n");
    action.addPage(pagr);
    action.addPage(new TStpUnpackPage(action));
} else {
    util.debugMessage("stpinstall payload not loaded\n");
    preq.setNextPageList(["StpAgreementPage"]);
    action.addPage(pagr);
    action.setParam("tmp_path_shown", 0);
}

action.addPage(new TKivDynamicPage(action, "stpInstallLocationPage", "Configuration"));
action.addPage(new TStpComponentPage(action));
action.addPage(new TStpBrowsePage(action));
action.addPage(new TStpListPage(action));
action.addPage(new TStpRebootPage(action));
action.addPage(new TKivDynamicPage(action, "stpCompletePage", "Complete"));
