// Version numbers of both programs, shared by their resource scripts and their code.
#pragma once

#define VELKAN_VERSION_MAJOR 1
#define VELKAN_VERSION_MINOR 0
#define VELKAN_VERSION_RELEASE 2
#define VELKAN_VERSION_BUILD 8
#define VELKAN_VERSION_STR "1.0.2.8"

#define ORVIK_VERSION_MAJOR 1
#define ORVIK_VERSION_MINOR 0
#define ORVIK_VERSION_RELEASE 0
#define ORVIK_VERSION_BUILD 9
#define ORVIK_VERSION_STR "1.0.0.9"
