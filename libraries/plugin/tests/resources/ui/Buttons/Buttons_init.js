function showing() {
    page.enableNextButton(false);
    page.enableBackButton(false);
    page.enableCancelButton(false);
    return true;
}
