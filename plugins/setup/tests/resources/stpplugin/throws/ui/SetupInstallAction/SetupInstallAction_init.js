// Fails before it registers the manager.
action.setParam("ran", "throws", false);
throw new Error("no manager today");
action.setObject("SetupManager", new TStpManager(action));
