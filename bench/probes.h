// Measurements that need a process of their own: the first coordinate-system lookup of a process, and
// the peak memory of the road. The parent starts this program again with "--probe KIND ..."; the child
// prints "key value" lines.
#ifndef PLEIADES_BENCH_PROBES_H
#define PLEIADES_BENCH_PROBES_H

// The child's side: arguments are those after "--probe". Returns the exit status.
//   first-lookup PLUGIN IMAGE OTHER_IMAGE   extraction times: first, same scene again, another scene
//   proj-lookup                             the toolkit's lookups alone: first, cached, another code
//   road-peak PLUGIN SMALL_IMAGE IMAGE      peak memory of the road on IMAGE after a road on SMALL_IMAGE
int RunProbe(int argc, char** argv);

#endif  // PLEIADES_BENCH_PROBES_H
