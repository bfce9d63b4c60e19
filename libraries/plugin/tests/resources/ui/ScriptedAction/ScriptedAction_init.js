action.title = "made by a script";
