/* An installer program that does nothing and ends at once. Linked
 * statically and without sanitizers, so that starting it costs as little
 * as a program start can: what a test measures is the installer's share. */
int main(void)
{
    return 0;
}
