page.listName = "Location";
