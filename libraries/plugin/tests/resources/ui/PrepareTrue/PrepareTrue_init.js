page.listName = "ready";
function prepare() { return true; }
