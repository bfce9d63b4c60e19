function mine() { return "A"; }
function prepare() { return mine() == "A"; }
var sawUtil = typeof util == "object";
