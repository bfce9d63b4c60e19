pageWidget.btnPathEdit.clicked.connect(function() { pageWidget.editPath.text = chosenPath(); });
function chosenPath() { return page.paramString("chosen"); }
