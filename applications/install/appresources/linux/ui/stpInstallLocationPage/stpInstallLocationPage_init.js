// The install location page: the install directory, with the space the
// installation needs. It shows only when "setup.xml" has a locationPage
// element that is not hidden.
page.listName = qsTr("Configuration");

// Whether showing() has connected the Browse button and the path field.
var connected = false;

function configuration()
{
    var manager = action.object("SetupManager");
    var config = manager ? manager.configuration() : null;
    return config && !config.isNull() ? config : null;
}

function prepare()
{
    var config = configuration();
    if (config && config.hasChild("locationPage") && config.child(0, "locationPage").attribute("hide") != "True")
        return true;
    util.debugMessage("PREPARE NOT SHOWING");
    return false;
}

function showing()
{
    if (!connected) {
        pageWidget.btnPathBrowse.clicked.connect(browseClicked);
        pageWidget.btnPathEdit.textChanged.connect(pathChanged);
        connected = true;
    }
    pageWidget.btnPathEdit.text = action.paramString("install_path");
    checkLocation(pageWidget.btnPathEdit.text);

    var message = qsTr("Installing this software requires {space_required} of space.");
    // Without a product name the text names none.
    var description = action.paramString("product")
        ? qsTr("Select the volume where you want to install the {product} software.")
        : qsTr("Select the volume where you want to install the software.");
    var config = configuration();
    if (config && config.hasChild("locationPage")) {
        var location = config.child(0, "locationPage");
        if (location.hasChild("message"))
            message = location.localizedPlatformChildData("message", util.defaultLocale());
        if (location.hasChild("description"))
            description = location.localizedPlatformChildData("description", util.defaultLocale());
    }
    util.debugMessage("MESSAGE:" + message);
    action.setParam("message", message);
    action.setParam("description", description);
    page.setParam("pageTitle", qsTr("Select a Destination."));
    var space = config ? config.localizedPlatformChildData("requirements.space", util.defaultLocale()) : "";
    action.setParam("space_required", diskSpaceToString(space));
    page.interpolate();
    return true;
}

function browseClicked(checked)
{
    var start = action.paramString("install_path");
    if (!start)
        start = "C:\\Program Files";
    system.fileDialogResult.connect(setInstallDir);
    system.getInstallDirectory(pageWidget, start, qsTr("Choose an Installation Directory"));
}

// The chooser's answer: the chosen directory as the one element, none when
// the user cancelled, which keeps the path as it was.
function setInstallDir(dir)
{
    system.fileDialogResult.disconnect(setInstallDir);
    if (!dir || dir.length == 0 || !dir[0])
        return;
    action.setParamString("install_path", dir[0]);
    pageWidget.btnPathEdit.text = dir[0];
}

function pathChanged(path)
{
    action.setParamString("install_path", path);
    checkLocation(path);
}

// Why path cannot be the install location; empty when it can.
function locationError(path)
{
    if (!path || /^\s*$/.test(path))
        return qsTr("Enter the folder to install the software into.");
    if (path.charAt(0) != "/")
        return qsTr("The install location must be a full path, beginning with \"/\".");
    return "";
}

// A full path becomes the packages' relocation target "Install_path",
// for this run only: a run that does not show the page relocates nothing.
// Any other path is refused with the reason, and Next stays disabled.
function checkLocation(path)
{
    var error = locationError(path);
    var label = pageWidget.labelPathError;
    label.text = error ? "<font color=red>" + error + "</font>" : "";
    label.visible = error != "";
    action.setParamString("Install_path", error ? "" : path, false);
    page.enableNextButton(error == "");
    return error == "";
}

// Bytes in powers of 1000, rounded at each step: "999 bytes", "2 KB",
// "3 MB", "5 GB". A text is read as a number; an empty one gives the unit
// alone.
function diskSpaceToString(bytes)
{
    if (bytes === "" || bytes === null || bytes === undefined)
        return qsTr("%1 bytes").arg("");
    var value = Number(bytes);
    var steps = 0;
    while (steps < 3 && value > 1000) {
        value = Math.round(value / 1000);
        ++steps;
    }
    if (steps == 3)
        return qsTr("%1 GB").arg(value);
    if (steps == 2)
        return qsTr("%1 MB").arg(value);
    if (steps == 1)
        return qsTr("%1 KB").arg(value);
    return qsTr("%1 bytes").arg(value);
}

// For a form that lists the volumes: one item per writable volume of view,
// its message saying whether the installation fits; def is selected.
function addInstallLocation(view, volume, space_required, def)
{
    if (!volume.writable)
        return;
    var values = util.newDictionary();
    values.set("volumetitle", volume.title);
    values.set("volumefree", diskSpaceToString(volume.freeBytes));
    values.set("volumetotal", diskSpaceToString(volume.totalBytes));
    values.set("spacerequired", diskSpaceToString(space_required));
    var item = util.addItemToListWidget(
        view, values.interpolate(qsTr("<center><b>{volumetitle}</b><br/>{volumefree} free<br/>{volumetotal} total</center>")),
        system.iconForPath(volume.path));
    var message;
    if (volume.freeBytes < space_required) {
        message = "<table><tr><td><img src=\":/images/warn.png\"/></td><td>"
            + qsTr("{product} cannot be installed on this volume because there is not enough space available. "
                   + "Installing this software requires {spacerequired} of space.")
            + "</td></tr></table>";
        item.setData(32, 1);
    } else {
        message = qsTr("Installing this software requires {spacerequired} of space.<br/><br/>You have chosen to "
                       + "install this software on the disk ")
            + "\"" + volume.title + "\".";
        item.setData(32, 0);
    }
    item.setData(33, values.interpolate(message));
    item.setData(34, volume.path);
    if (volume.path == def) {
        item.setSelected(true);
        page.setParam("message", values.interpolate(message));
        page.interpolate();
    }
}

function currentItemChanged(current, previous)
{
    if (!current)
        return;
    page.setParam("message", current.data(33));
    action.setParam("install_volume", current.data(34));
    page.enableNextButton(current.data(32) != 1);
    page.interpolate();
}
