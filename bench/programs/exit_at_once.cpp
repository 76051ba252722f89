// The encoder of the encode benchmark: it does nothing and ends at once, so that what is
// timed is the launching, the waiting and the hand-off to the next file.
int main()
{
    return 0;
}
