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
// Without a usable configuration nothing can be installed: the first page
// says why, and keeps Next disabled.
var problem = manager.configurationProblem();
if (problem)
    intro.setParam("pageFooter", "<font color=red>" + problem + "</font>", false);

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

// The handlers added their pages (the documentation installer's) while
// setup.xml was read: they follow the components page, where the user
// chooses what is installed, and show only for a chosen component.
var handlerPages = manager.handlersPageList();
for (var p = 0; p < handlerPages.length; ++p)
    action.unschedulePage(handlerPages[p]);
var afterComponents = action.pageNames().indexOf("StpComponentPage");
for (var p = 0; p < handlerPages.length; ++p)
    action.schedulePage(handlerPages[p], afterComponents < 0 ? -1 : afterComponents + 1 + p);
