page.listName = "ready";
function prepare() { throw new Error("prepare failed"); }
