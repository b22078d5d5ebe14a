"""The host's extra-information converter; the player reads only its table of video codecs by
video-type number (stand-in content). KIV_SIM_ABSENT can make the module fail to import."""

codec_data = {
    0: "MPEG2", 1: "AVC", 2: "H263", 3: "VC1", 4: "MPEG4-VC", 5: "VC1-SM", 6: "MPEG1",
    7: "HEVC", 8: "VP8", 9: "VP9", 10: "XVID", 11: "N/A 11", 12: "N/A 12", 13: "DIVX 3.11",
    14: "DIVX 4", 15: "DIVX 5", 16: "AVS", 17: "N/A 17", 18: "VP6", 19: "N/A 19", 20: "N/A 20",
    21: "SPARK",
}
