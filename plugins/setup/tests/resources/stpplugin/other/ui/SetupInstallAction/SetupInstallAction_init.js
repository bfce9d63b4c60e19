// Registers an object of another class under the manager's name.
action.setObject("SetupManager", new TKivPluginManager(action));
action.setParam("ran", "other", false);
