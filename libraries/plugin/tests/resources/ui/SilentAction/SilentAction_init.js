action.title = "Silent";
function updatePriority() { }
