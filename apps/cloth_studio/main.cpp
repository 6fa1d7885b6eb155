/*
 * Passes the command line to runStudio and exits with whatever it returns.
 */
#include "studio_window.hpp"

int main(int argc, char** argv) { return clothsim::runStudio(argc, argv); }
