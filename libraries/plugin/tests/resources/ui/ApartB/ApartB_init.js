function prepare() { return typeof mine == "function"; }
var sawUtil = typeof util == "object";
