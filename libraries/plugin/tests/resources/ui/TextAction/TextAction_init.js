action.title = "Text";
function updatePriority() { return "7000"; }
