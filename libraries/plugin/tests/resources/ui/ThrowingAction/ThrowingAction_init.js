action.title = "Throwing";
function updatePriority() { throw new Error("no priority"); }
