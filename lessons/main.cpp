// KV_Lessons.exe: the course starter, a program without a window.
#include "lessons/course_starter.h"

int main(int argc, char** argv)
{
    return runCourseStarter(argc, argv);
}
