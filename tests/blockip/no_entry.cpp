// A paging library without the PowerPage entry, for the pager test's message.
extern "C" int NotPowerPage() { return 0; }
