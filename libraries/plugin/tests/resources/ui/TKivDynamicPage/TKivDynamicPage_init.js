page.listName = "default script";
