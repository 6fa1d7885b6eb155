/*
 * Starts the windowed tablecloth_air_hires program, handing it the command line.
 */
#include "viewer/window.hpp"

int main(int argc, char** argv) { return clothsim::runScene("tablecloth_air_hires", argc, argv); }
