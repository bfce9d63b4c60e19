// A shared library that loads but exports no entry point.
extern "C" int vok_noentry_marker()
{
    return 7;
}
