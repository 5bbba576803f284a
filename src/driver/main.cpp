/*
 * Hands the arguments to telvoMain and returns its result as exit status.
 */
#include "driver/driver.h"

int main(int argc, char** argv) { return telvo::telvoMain(argc, argv); }
