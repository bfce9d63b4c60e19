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

// The text with "&", "<" and ">" escaped, for rich text.
function escaped(text)
{
    return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

// The text with its %1, %2... replaced by the values, all in one pass.
function filled(text, values)
{
    return text.replace(/%(\d)/g, function(all, n) { return values[n - 1]; });
}

// Why there is no configuration, for the first page (rich text); logged.
function configurationProblem(manager)
{
    if (!manager.configPath) {
        util.debugMessage("stpinstall no configuration: setup.xml was found neither in "
                          + util.appPath() + " nor in " + util.resourcePath());
        return qsTranslate("SetupInstallAction_init",
                           "The setup configuration \"setup.xml\" could not be found. Nothing can be installed.");
    }
    var file = manager.configPath.replace(/\/+$/, "") + "/" + manager.configName;
    var reason = manager.configError();
    var line = manager.configErrorLine();
    util.debugMessage("stpinstall no configuration: " + file + " could not be read: " + reason
                      + (line > 0 ? " at line " + line : ""));
    if (line > 0)
        return filled(qsTranslate("SetupInstallAction_init",
                                  "The setup configuration \"%1\" was found but could not be read: %2 at line %3. Nothing can be installed."),
                      [escaped(file), escaped(reason), line]);
    return filled(qsTranslate("SetupInstallAction_init",
                              "The setup configuration \"%1\" was found but could not be read: %2. Nothing can be installed."),
                  [escaped(file), escaped(reason)]);
}

// The manager's configuration errors, one a line, for the first page (rich
// text).
function configurationErrorsText(manager)
{
    var file = manager.configPath.replace(/\/+$/, "") + "/" + manager.configName;
    var errors = manager.configurationErrors();
    var lines = [];
    for (var i = 0; i < errors.length; ++i)
        lines.push(escaped(errors[i]));
    return filled(qsTranslate("SetupInstallAction_init",
                              "The setup configuration \"%1\" has errors:<br>%2<br>Nothing can be installed."),
                  [escaped(file), lines.join("<br>")]);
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
    // first page, which then keeps Next disabled.
    intro.setParam("pageFooter", "<font color=red>" + configurationProblem(manager) + "</font>", false);
} else if (manager.configurationErrors().length > 0) {
    // Nor with components that name what does not exist (the manager
    // logged each): the first page lists them and keeps Next disabled.
    intro.setParam("pageFooter", "<font color=red>" + configurationErrorsText(manager) + "</font>", false);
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

// The handlers added their pages (the documentation installer's) while
// setup.xml was read: they follow the components page, where the user
// chooses what is installed, and show only for a chosen component.
var handlerPages = manager.handlersPageList();
for (var p = 0; p < handlerPages.length; ++p)
    action.unschedulePage(handlerPages[p]);
var afterComponents = action.pageNames().indexOf("StpComponentPage");
for (var p = 0; p < handlerPages.length; ++p)
    action.schedulePage(handlerPages[p], afterComponents < 0 ? -1 : afterComponents + 1 + p);
