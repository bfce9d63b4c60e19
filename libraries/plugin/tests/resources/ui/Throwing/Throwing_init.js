util.debugMessage("init of the throwing page");
page.listName = "before the throw";
throw new Error("stopped here");
page.listName = "after the throw";
function prepare() { return true; }
