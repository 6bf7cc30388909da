// A single global int with external linkage, zero at program start.
int placeholder;
