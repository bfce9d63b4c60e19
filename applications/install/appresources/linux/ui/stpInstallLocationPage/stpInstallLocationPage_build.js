// The install location page's form is built.
page.listName = qsTr("Configuration");
