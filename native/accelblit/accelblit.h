// Exports bound by the host's graphics layer through their C++ symbol names: the names and
// parameter types must not change.
#pragma once

#define KORVAN_EXPORT __attribute__((visibility("default")))

KORVAN_EXPORT int korvan_accel_init();
KORVAN_EXPORT void korvan_accel_close();
KORVAN_EXPORT int korvan_accel_has_alphablending();
KORVAN_EXPORT void korvan_accel_blit(int src_phys, int src_width, int src_height, int src_stride,
                                     int has_palette, int dst_phys, int dst_width, int dst_height,
                                     int dst_stride, int src_x, int src_y, int src_w, int src_h,
                                     int dst_x, int dst_y, int dst_w, int dst_h, int palette_addr,
                                     int palette_size, int flags);
KORVAN_EXPORT void korvan_accel_fill(int dst_phys, int width, int height, int stride, int x, int y,
                                     int w, int h, unsigned long color);
KORVAN_EXPORT void korvan_accel_register(void* front, void* back);
KORVAN_EXPORT void korvin_accel_notify();
