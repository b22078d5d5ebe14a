#include "core/filemanager/jobs.h"

#include <gtest/gtest.h>

namespace fm = kiv::filemanager;

TEST(Jobs, KindsAndChecks) {
    EXPECT_EQ(fm::job_of("copy"), fm::Job::Copy);
    EXPECT_EQ(fm::job_of("move"), fm::Job::Move);
    EXPECT_EQ(fm::job_of("delete"), fm::Job::Delete);
    EXPECT_EQ(fm::job_of("Copy"), std::nullopt);
    EXPECT_EQ(fm::job_kind(fm::Job::Copy, false), "copy");
    EXPECT_EQ(fm::job_kind(fm::Job::Move, true), "move_folder");
    EXPECT_EQ(fm::job_kind(fm::Job::Delete, true), "delete_folder");
    EXPECT_FALSE(fm::refuses_mount_points(fm::Job::Copy));
    EXPECT_TRUE(fm::refuses_mount_points(fm::Job::Move));
    EXPECT_TRUE(fm::refuses_mount_points(fm::Job::Delete));

    const auto copy = fm::write_check(fm::Job::Copy), move = fm::write_check(fm::Job::Move),
               del = fm::write_check(fm::Job::Delete);
    EXPECT_TRUE(copy.target && !copy.source);
    EXPECT_TRUE(move.target && move.source);
    EXPECT_TRUE(!del.target && del.source);
    EXPECT_EQ(copy.refusal, "Destination folder is read-only.");
    EXPECT_EQ(move.refusal, "Source or destination folder is read-only.");
    EXPECT_EQ(del.refusal, "Source folder is read-only.");
}

TEST(Jobs, PollWakesOnTheGridOfItsStart) {
    EXPECT_DOUBLE_EQ(fm::next_poll_wait(0.0, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(fm::next_poll_wait(0.1, 0.5), 0.4);
    EXPECT_DOUBLE_EQ(fm::next_poll_wait(0.5, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(fm::next_poll_wait(1.2, 0.5), 0.3);   // a slow test does not shift the grid
    EXPECT_DOUBLE_EQ(fm::next_poll_wait(3.0, 2.0), 1.0);
    EXPECT_DOUBLE_EQ(fm::next_poll_wait(0.25, 0.0), 0.0);
}
