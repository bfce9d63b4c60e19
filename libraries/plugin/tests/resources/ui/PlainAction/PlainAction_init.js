action.title = "Plain";
