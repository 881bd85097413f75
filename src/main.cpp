/*
 * Entry point: runs the application through run_app, after which main returns zero.
 */
#include "app/run_app.h"

int main() { quorl::app::run_app(); }
