page.listName = pageWidget === null ? "no form" : "form";
