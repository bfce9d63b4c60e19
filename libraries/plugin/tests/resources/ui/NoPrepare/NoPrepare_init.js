page.listName = "ready";
