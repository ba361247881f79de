// The process entry of the program: hands over to the start-up function.
int qMain(int argc, char *argv[]);

int main(int argc, char *argv[])
{
    return qMain(argc, argv);
}
