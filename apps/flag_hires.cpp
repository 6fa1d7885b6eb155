/*
 * Starts the windowed flag_hires program, handing it the command line.
 */
#include "viewer/window.hpp"

int main(int argc, char** argv) { return clothsim::runScene("flag_hires", argc, argv); }
