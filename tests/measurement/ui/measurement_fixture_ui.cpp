// The measurement fixture, shared with the widget tests of this folder.
#include "../measurement_fixture.cpp"
