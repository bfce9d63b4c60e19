// Registers nothing.
action.setParam("ran", "none", false);
