function describe() {
    var form = pageWidget === 0 ? "0" : (pageWidget === null ? "null" : pageWidget.objectName);
    return [typeof page.enableNextButton, action.objectName, plugin.objectName, manager.objectName, form].join(",");
}
