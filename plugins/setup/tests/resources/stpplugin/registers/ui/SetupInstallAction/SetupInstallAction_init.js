// Registers a setup manager, as the install task does.
var manager = new TStpManager(action);
action.setObject("SetupManager", manager);
action.setParam("ran", "registers", false);
