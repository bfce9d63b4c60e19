page.listName = "scripted";
