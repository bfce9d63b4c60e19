page.listName = "ready";
function prepare() { return false; }
