// Compiled for the broken assembly to refer to, and never shipped in the test Data folder.
namespace VorelTests.Missing
{
    public class Absent
    {
    }
}
