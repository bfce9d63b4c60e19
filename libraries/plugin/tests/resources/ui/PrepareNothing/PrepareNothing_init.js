page.listName = "ready";
function prepare() { }
