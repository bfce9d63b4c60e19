var made = new TKivDynamicPage(task, "ScriptedPage", "Scripted title", "A;B");
var added = task.addPage(made, -1);
var madeAction = new TKivDynamicAction(plugin, "ScriptedAction");
