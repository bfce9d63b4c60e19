action.title = "Imperative";
function updatePriority() { return TKivDynamicAction.PriorityImperative; }
